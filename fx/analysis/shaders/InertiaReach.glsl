// The largest spring displacement within reach of a block of source texels along one
// axis (`direction` 1,0 or 0,1): output texel o covers the source texels that its share
// of the axis spans, `blocks` outputs over the source's span, widened by `radius`
// texels on each side. From the physics field's displacement when `fromPhysics` is 1,
// else from the first channel of an earlier such draw. Two draws, across and then down,
// give the largest displacement around every block of the field.
uniform sampler2D srcTex;
uniform vec2 direction;
uniform int radius;
uniform int blocks;
uniform float fromPhysics;

void main()
{
	ivec2 here = ivec2( gl_FragCoord.xy );
	ivec2 axis = ivec2( direction );
	ivec2 last = textureSize( srcTex, 0 ) - 1;
	int span = last.x * axis.x + last.y * axis.y + 1;
	int o = here.x * axis.x + here.y * axis.y;
	int first = o * span / blocks - radius;
	int end = ( ( o + 1 ) * span + blocks - 1 ) / blocks + radius;
	float largest = 0.0;
	for( int k = first; k < end; k++ )
	{
		ivec2 at = here * ( ivec2( 1 ) - axis ) + axis * clamp( k, 0, span - 1 );
		vec4 t = texelFetch( srcTex, at, 0 );
		largest = max( largest, fromPhysics > 0.5 ? length( t.ba ) : t.r );
	}
	fragColor = vec4( largest, 0.0, 0.0, 1.0 );
}
