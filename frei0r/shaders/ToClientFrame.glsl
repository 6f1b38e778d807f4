#version 410 core
// The effect's output (premultiplied, bottom row first) as the client's frame: straight
// alpha, top row first. Colour without alpha is black.
uniform sampler2D picture;

out vec4 fragColor;

void main()
{
	ivec2 size = textureSize( picture, 0 );
	vec4 c = texelFetch( picture, ivec2( gl_FragCoord.x, size.y - 1 - int( gl_FragCoord.y ) ), 0 );
	fragColor = c.a > 0.0 ? vec4( min( c.rgb / c.a, 1.0 ), c.a ) : vec4( 0.0 );
}
