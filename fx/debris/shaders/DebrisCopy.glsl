#version 410 core
// The effect output on the tiles no piece reaches: the picture as it is, kept valid
// premultiplied colour exactly as the piece compositing keeps it.
uniform sampler2D fxTex;

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec4 f = texture( fxTex, uv );
	float alpha = clamp( f.a, 0.0, 1.0 );
	fragColor = vec4( clamp( f.rgb, vec3( 0.0 ), vec3( alpha ) ), alpha );
}
