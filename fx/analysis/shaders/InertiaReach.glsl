// The largest spring displacement within `radius` texels of each texel along `direction`
// (1,0 or 0,1): from the physics field's displacement when `fromPhysics` is 1, else from
// the first channel of an earlier such draw. Two draws, across and then down, give the
// largest displacement in a box around every texel.
uniform sampler2D srcTex;
uniform vec2 direction;
uniform int radius;
uniform float fromPhysics;

void main()
{
	ivec2 here = ivec2( gl_FragCoord.xy );
	ivec2 last = textureSize( srcTex, 0 ) - 1;
	float largest = 0.0;
	for( int k = -radius; k <= radius; k++ )
	{
		vec4 t = texelFetch( srcTex, clamp( here + ivec2( direction ) * k, ivec2( 0 ), last ), 0 );
		largest = max( largest, fromPhysics > 0.5 ? length( t.ba ) : t.r );
	}
	fragColor = vec4( largest, 0.0, 0.0, 1.0 );
}
